áa /\
* c
*/ b; /\
/ d\
 e
/\
*! k *\
/ /\
* NOLINT */
