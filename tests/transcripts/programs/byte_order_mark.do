display "the mark is dropped"
