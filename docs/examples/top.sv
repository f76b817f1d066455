// A counter and the top that uses it: the file the examples of docs/api.md parse.
module counter #(parameter int W = 4) (input logic clk, output logic [W-1:0] q);
  always_ff @(posedge clk) q <= q + 1;
endmodule

module top (input logic clk);
  logic [3:0] q;
  counter u_counter (.clk, .q);
  assign done = q == 4'hf;
endmodule
