* There are no block comments: a line that opens one is no command, and the message says
* whether the comment was closed on it.
capture noisily /* a note on one line */
display "after"
/* a note that is never closed
display "never reached"
