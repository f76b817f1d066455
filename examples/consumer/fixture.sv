// Three modules, one of each header form, the middle one named by a macro.
`define NAME counter

module adder #(parameter int W = 8) (input logic [W-1:0] a, b, output logic [W:0] sum);
  assign sum = a + b;
endmodule

module `NAME (clk, q);
  input clk;
  output reg [3:0] q;
  always @(posedge clk) q <= q + 1;
endmodule : `NAME

module top (.*);
  adder u_adder ();
endmodule
