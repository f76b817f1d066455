// Quoted macro text, arguments after white space and macros from the command line, through -t.
`define NAME(T) `"T`"
`define SAY(x, y) `"x: `\`"y`\`"`"
`define PAIR(a, b) {a, b}
`define ONE 1
module forms;
  string s = `NAME(forms);
  string q = `SAY(left side, right side);
  string plain = "`PAIR stays";
  logic [1:0] p = `PAIR (`ONE, 1'b0);
  logic [1:0] r = `PAIR
      (1'b0, `ONE);
  localparam int W = `WIDTH + (`ONE);
`ifdef FAST
  localparam bit F = 1;
`endif
endmodule
