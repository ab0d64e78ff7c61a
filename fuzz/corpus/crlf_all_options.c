'#include <stdio.h>

/* header
   comment */
int  main ( void )  {   // greet
    printf ( "hi // not a comment\r\n" ) ,  puts ( "/* nor this */" ) ;   


    return 0 ;	
}
