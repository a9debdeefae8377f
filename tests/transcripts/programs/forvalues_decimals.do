* Loop values are start + k * step, rounded to the decimals they are written with.
forvalues i = 0.3(-0.1)0 {
display `i'
}
local n 0
forvalues x = 0(0.1)1 {
local n = `n' + 1
}
display "`n' values, the last `x'"
