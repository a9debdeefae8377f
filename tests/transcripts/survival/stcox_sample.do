* Cox regression on the staff sample: leaving by age and department (the hazard ratios, their
* errors and both log likelihoods agree with R's coxph, ties = "breslow", to the digits shown),
* the log-rank test across departments, and the stored results.
sysuse quob.sample03
quietly stset tenure_months, failure(left)
stcox age i.dept
display e(N) " " e(N_fail) " " e(df_m)
sts test dept
stcox age, efron
