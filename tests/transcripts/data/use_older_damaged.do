* A release-113 file whose value-label name fills its 33 bytes with no end is refused as
* damaged, naming the variable, and the data in memory stay as they were. The same file with
* the name ended reads (the layout as in tests/io/fixtures/make_dta_older.py).
set language python
import struct
def dta113(name):
    head = bytes([113, 2, 1, 0]) + struct.pack("<hi", 1, 1) + bytes(99) + bytes([251])
    names = b"x0".ljust(33, b"\0") + bytes(4) + b"%8.0g".ljust(12, b"\0")
    labels = name.ljust(33, b"\0")[:33] + bytes(81) + bytes(5) + bytes([1])
    table = struct.pack("<iiii", 1, 4, 0, 1) + b"one\0"
    return head + names + labels + struct.pack("<i", len(table)) + b"lab".ljust(36, b"\0") + table
open("ended.dta", "wb").write(dta113(b"lab"))
open("unended.dta", "wb").write(dta113(b"L" * 33))
df = pd.DataFrame({"kept": [1, 2]})
set language stata
capture noisily use unended.dta, clear
describe
use ended.dta, clear
label list
