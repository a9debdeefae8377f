* A sort under preserve reorders the data in memory and leaves the preserved copy as it was,
* texts included; without a preserve the sorted texts are the same.
set language python
df = pd.DataFrame({"id": [3, 1, 2, 1], "name": ["c", "a1", "b", "a2"], "x": [0.5, 1.5, 2.5, 3.5]})
set language stata
preserve
sort id x
list
gsort -name
list
restore
list
sort name
list
