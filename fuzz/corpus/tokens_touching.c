int a=b/**/c;
int d=e//*f
/g;
int h=i/ /*j*/k;
#if 1//x
#endif/**/
x = y /*/ z */ ;
x = '\'' /* q */ ;
  	 

