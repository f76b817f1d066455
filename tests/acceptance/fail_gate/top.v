// An AND-OR UDP with one table row missing its semicolon.
primitive ao21 (y, a, b, c);
  output y;
  input a, b, c;
  table
    1 1 ? : 1;
    ? ? 1 : 1;
    0 ? 0 : 0
    ? 0 0 : 0;
  endtable
endprimitive
