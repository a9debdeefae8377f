* mlogit: the most frequent outcome as the base (10/30/20 gives 2), a tie broken by the first
* value met, baseoutcome() by number and by text, a text outcome in character order, and the
* coefficient table left as the last model set it.
set language python
df = pd.DataFrame({"rating": [2, 2, 2, 2, 2, 2, 2, 3, 2, 3, 2, 3, 3, 1, 1, 3, 2, 2, 2, 2, 3, 2, 2, 2, 1, 2, 2, 3, 3, 3, 2, 2, 1, 2, 3, 3, 2, 3, 3, 2, 2, 1, 1, 3, 2, 1, 2, 3, 2, 1, 1, 2, 2, 3, 3, 1, 2, 3, 3, 3], "x": [0.04, -1.99, -0.23, -0.26, 0.96, -1.18, 0.74, -1.1, -0.33, -0.84, 1.45, 0.57, 2.43, 0.64, 0.84, 0.84, -0.61, -0.07, 1.35, -0.4, 0.19, -0.02, 0.61, -0.36, -0.15, 0.24, 0.1, -0.86, 0.9, -1.3, -1.2, -1.28, 0.97, -0.36, -0.97, -1.14, 0.42, -1.05, -1.27, 0.61, -1.2, -0.32, -0.01, -0.45, -0.05, 1.34, -0.52, -1.26, -1.84, -0.2, -0.35, 0.27, -0.46, -0.48, -0.72, -0.52, 0.16, -0.38, 0.1, 1.9], "mode": ["car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car", "car", "bus", "train", "bus", "car", "car"], "tie": [4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7, 4, 2, 4, 2, 7, 7]})
set language stata
set show python on
mlogit rating x
display e(N) " " e(ll) " " e(chi2) " " e(r2_p)
set show python off
mlogit tie x
mlogit rating x, baseoutcome(3.0)
mlogit rating x, baseoutcome(1)
mlogit mode x
mlogit mode x, baseoutcome(train)
