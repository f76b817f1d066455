// A replicated pipeline whose first item after its generate block lacks the instance's parentheses.
module pipe #(parameter int N = 4) (
    input  logic       clk,
    input  logic [7:0] d,
    output logic [7:0] q
);
  logic [7:0] stage [N+1];
  assign stage[0] = d;
  generate
    for (genvar i = 0; i < N; i++) begin : g_stage
      always_ff @(posedge clk) stage[i+1] <= stage[i];
    end
  endgenerate
  flop u_out .clk(clk), .d(stage[N]), .q(q));
endmodule
