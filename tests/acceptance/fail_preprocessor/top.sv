// A 1364-2001 region ends too early, so a later net named with a reserved word fails.
`begin_keywords "1364-2001"
module old_style (input a, output y);
  wire logic;
  assign logic = a;
  assign y = logic;
endmodule
`end_keywords

module new_style (input wire a, output wire y);
  wire bit;
  assign bit = a;
  assign y = bit;
endmodule
