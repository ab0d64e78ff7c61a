char *s = "unterminated // text
int a; /* real */
char c = 'x // y
int b = 0x1p-3 + 1'000 + .5e+2; // tail
"last line has no end