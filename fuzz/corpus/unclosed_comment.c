	int a = 1;
int b = 2; /* this comment never
 ends: // and "quotes" and 'q' inside

   stay inside it
