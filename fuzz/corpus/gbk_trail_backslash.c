/* 中文注释 */
const char *s = "乗"; // 乗
int x; // 表\
int y; /* 昞 */ int z;
char c = '中';
