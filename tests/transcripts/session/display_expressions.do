* display works out every expression generate takes, one after another: text joined with +,
* functions of quoted texts, and numbers after a label.
use fixtures/scores.csv
display "a" + "b"
display lower("AbC") " " upper(name)
display "first score halved: " score[1] / 2
display as text "rows: " as result _N
display strlen("quobel") * 2
generate label = "id " + string(id)
display label[3]
