// ¥\
int a = 1; /* ƒ\ */
const char *t = "•\\""; // ‚ 
