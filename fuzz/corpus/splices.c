/\
/ spliced line comment
int a; /\
* spliced block *\
/ int b;
// continued \
   still comment
int c; // ends with backslash space \ 
int d; "str\
ing"; '\\'; /* a *\\
/ b */
#define M(x) x \
  /* in macro */ + 1
