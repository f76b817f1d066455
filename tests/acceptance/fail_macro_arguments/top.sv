// A check macro whose use lost its closing parenthesis.
`define CHECK(cond, msg) if (!(cond)) $error(msg);

module checker_unit (input logic clk, input logic [3:0] count);
  always_ff @(posedge clk) begin
    `CHECK(count < 4'd10, "count out of range"
  end
endmodule
