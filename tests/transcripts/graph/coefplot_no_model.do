* coefplot needs a model's coefficients; it reads no rows, so no dataset is needed either.
coefplot
