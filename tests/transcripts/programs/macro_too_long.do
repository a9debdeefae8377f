* A macro holds at most 16,777,216 bytes: a definition past that is refused, naming the macro,
* and the macro keeps what it held, so that a loop doubling a macro stops there rather than
* taking every byte the machine has.
set language python
df = pd.DataFrame({"text": ["x" * 16777216, "y" * 16777217]})
set language stata
local a = text[1]
local b small
capture noisily local b = text[2]
capture noisily global g = text[2]
display "`b'"
