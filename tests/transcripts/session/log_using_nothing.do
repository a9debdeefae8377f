* log using with nothing after it is answered with the command's general usage.
log using
