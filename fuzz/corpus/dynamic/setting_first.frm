NAME{before any element}
TYPE{TAB|x|y}
