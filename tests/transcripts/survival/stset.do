* stset on ten rows with a zero, a negative and a missing time and a missing failure value;
* the settings block, the stored results, the noted pandas lines and a listing.
set language python
df = pd.DataFrame({"months": [5, 12, 0, None, 30, 7, 18, -2, 24, 9], "left": [1, 0, 1, 1, 0, 1, None, 0, 1, 0]})
set language stata
stset months, failure(left)
display r(N_sub) " " r(N_fail) " " r(t)
set show python on
stset months, failure(left==1)
set show python off
sts list
sts list, at(10 5 30 40)
