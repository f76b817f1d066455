// A macro that quotes its argument with `" ... `", around the module items and statements that macros give.
`include "defs.svh"
`include "defs.svh"
`define USE_SAT
`define STR(x) `"x`"

module pp_top (
    input  logic              clk,
    input  logic [`DATA_W-1:0] din,
    output logic [`DATA_W-1:0] dout
);
  `REG_DECL(stage, `DATA_W)
  `REG_DECL(count, 4)
  `FLOP(clk, stage, din)

`ifdef USE_SAT
  localparam int LIMIT = `MAX(200, 100);
`else
  localparam int LIMIT = 255;
`endif

  always_comb begin
`ifdef USE_SAT
    dout = (stage > LIMIT) ? `DATA_W'(LIMIT) : stage;
`elsif USE_WRAP
    dout = stage;
`else
    dout = '0;
`endif
  end

  initial begin
    count = 0;
    `INC(count)
`ifndef NO_MSG
    $display(`STR(pp_top ready));
`endif
  end
endmodule
