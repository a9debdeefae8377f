* The command list, a topic in any spacing, the fallbacks.
help
help  Set   MinCell
help svyset
help svy tabulate
help su
* display and set record no pandas, so their answer does not point at the pandas view;
* if, in and recipes are topics, not qualifiers or commands.
help display
help set
help if
help in
help recipes
help frobnicate now
