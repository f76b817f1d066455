// A register whose file ends before the module's endmodule.
module hold (
    input  logic       clk,
    input  logic [3:0] d,
    output logic [3:0] q
);
  always_ff @(posedge clk) q <= d;
