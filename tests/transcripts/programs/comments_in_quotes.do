* A // inside double quotes is text; outside quotes it starts a comment.
set language python
df = pd.DataFrame({"id": [1, 2]})
set language stata
label variable id "source: http://example.org" // where the ids come from
describe id
local site "http://x.org/data"
display "`site'"
display "a//b" // a comment after the quoted text
