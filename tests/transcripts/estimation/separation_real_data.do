* Separation on published data (ggplot2's midwest, AER's HMDA, written by haven): a skewed
* regressor whose outcome groups overlap is fitted (R's glm: b = 4.758e-05, z = 9.36), and an
* interaction whose cell chist=4, mhist=1 has no denial among its 7 applications is refused,
* naming that cell.
use fixtures/midwest.dta, clear
logit inmetro poptotal
use fixtures/hmda.dta, clear
tabulate chist dn if mhist == 1
logit dn i.chist##i.mhist pirat
