// A Verilog-2001 style counter and shift register with body port declarations.
module counter (clk, rst, en, count, wrap);
  parameter WIDTH = 4;
  parameter [WIDTH-1:0] LIMIT = 4'd9;
  input clk;
  input rst;
  input en;
  output [WIDTH-1:0] count;
  output wrap;
  reg [WIDTH-1:0] count;
  wire wrap;

  assign wrap = (count == LIMIT);

  always @(posedge clk or posedge rst)
    if (rst)
      count <= {WIDTH{1'b0}};
    else if (en) begin
      if (wrap)
        count <= {WIDTH{1'b0}};
      else
        count <= count + 1'b1;
    end
endmodule

module shifter (clk, d, q);
  parameter N = 8;
  input clk, d;
  output [N-1:0] q;
  reg [N-1:0] q;
  integer i;

  always @(posedge clk) begin
    q[0] <= d;
    for (i = 1; i < N; i = i + 1)
      q[i] <= q[i-1];
  end
endmodule

module top (clk, rst, din, tens, ones, sr);
  input clk, rst, din;
  output [3:0] tens, ones;
  output [15:0] sr;
  wire carry, unused;
  wire [3:0] tens, ones;
  wire [15:0] sr;

  counter c_ones (.clk(clk), .rst(rst), .en(1'b1), .count(ones), .wrap(carry));
  counter c_tens (clk, rst, carry, tens, unused);
  shifter s0 (clk, din, sr);

  defparam c_tens.LIMIT = 4'd5;
  defparam s0.N = 16, c_ones.WIDTH = 4;

  initial begin
    $display("start");
    #10 $display("tens=%d ones=%d", tens, ones);
  end
endmodule
