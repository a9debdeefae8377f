* correlate (casewise) and pwcorr (pairwise) with significance levels, counts and stars.
set language python
df = pd.DataFrame({"y": [5.0, 7.0, 9.0, 2.0, 4.0, 6.0, 8.0], "x": [2.0, 4.0, 6.0, 8.0, 10.0, None, None], "averyveryverylongname": [1.0, 3.0, 2.0, 5.0, 4.0, 7.0, 6.0], "s": ["1", "2", "a", "4", "5", "6", "7"], "c": [1.0] * 7})
set language stata
correlate y x averyveryverylongname
display r(N)
set show python on
correlate y x
set show python off
display r(N) " " r(rho)
correlate y c
pwcorr y x averyveryverylongname s, sig obs star(.05)
display r(N) " " r(rho)
pwcorr y x if x < 5, obs sig
pwcorr y s, star
pwcorr y s, star(0.01)
correlate y s in 1/3
