* A first look at Quobel: a few commands on a small dataset.
display "Hello from Quobel"
