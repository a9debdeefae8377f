* A text + chain of 5,121 terms, built by doubling a macro as a do-file might, is worked out in
* blocks into one buffer per block: memory as large as the result, and no recursion as deep as
* the chain.
set language python
df = pd.DataFrame({"a": ["x", "yz", None, ""], "b": ["k", "l", "m", "n"]})
set language stata
local e +b
forvalues i = 1/12 {
    local e `e'`e'
}
local f +b+b+b+b+b+b+b+b
forvalues i = 1/7 {
    local f `f'`f'
}
quietly generate s = a`e'`f'
generate n = strlen(s)
list a n
display substr(s[1], 1, 12) + "..." + substr(s[2], -3, 3)
