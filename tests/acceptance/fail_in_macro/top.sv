// A counter built with a macro whose body misses the semicolon between its two statements.
`define BUMP(r) r <= r + 1 r <= r

module counter (
    input  logic       clk,
    output logic [3:0] n
);
  always_ff @(posedge clk) begin
    `BUMP(n);
  end
endmodule
