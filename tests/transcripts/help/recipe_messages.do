* The recipe command's refusals, one per run of this file.
recipe show 0
