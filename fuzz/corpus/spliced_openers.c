int a = 4 /\
* half *\
// 2;
x = 1 /\
\/ c
y; /\
\
\
\
\
* long */ #include /\* c *\/ <a//b.h>
