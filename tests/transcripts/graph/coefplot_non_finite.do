* A model fitted with no residual degrees of freedom has no standard errors, so its intervals
* have no finite limits: coefplot refuses, naming the term, rather than write a page it cannot
* draw.
set language python
df = pd.DataFrame({"y": [1.0, 2.0, 4.0], "x": [1.0, 2.0, 3.0], "z": [0.0, 1.0, 5.0]})
set language stata
quietly regress y x z
coefplot
