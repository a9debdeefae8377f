* A pattern of more than 100 seasons is summarised: its first and last 10 seasons and where the
* index is lowest and highest, every season being in the new _seasonal variable; 100 seasons
* or fewer are listed one by one. The moving average runs along the series, so a long period
* costs no more than a short one (figures checked against statsmodels' seasonal_decompose).
set language python
import numpy as np
t = np.arange(1, 461)
df = pd.DataFrame({"t": t, "y": 100 + t / 50 + 5 * np.sin(2 * np.pi * t / 230) + np.cos(t)})
set language stata
tsset t
tsdecomp y, period(230)
tsdecomp y, period(100) generate(h)
summarize y_trend h_trend
