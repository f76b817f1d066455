// Macro expansion, includes, conditional compilation and keyword-version regions together.
`include "defs.svh"
`include "defs.svh"
`define USE_SAT
`define SAY(msg) $display("%m: %s", msg);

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
    `SAY("pp_top ready")
`endif
  end
endmodule

`begin_keywords "1364-1995"
module v1995 (a, y);
  input a;
  output y;
  wire generate, config, signed;
  assign generate = a;
  assign y = generate;
endmodule
`end_keywords

`begin_keywords "1364-2001"
module v2001 (input logic, output bit);
  wire int, uwire;
  assign int = logic;
  assign bit = int;
endmodule
`end_keywords

`begin_keywords "1364-2001-noconfig"
module v2001_noconfig (a, y);
  input a;
  output y;
  wire config, design, liblist, instance, cell;
  assign config = a;
  assign y = config;
endmodule
`end_keywords

`begin_keywords "1364-2005"
module v2005 (input wire clk, output reg byte);
  wire shortint, longint, interface;
  always @(posedge clk) byte <= shortint;
endmodule
`end_keywords

`begin_keywords "1800-2005"
module v1800_2005 (input logic checker, output logic global);
  logic restrict, untyped;
  assign global = checker;
endmodule
`end_keywords

`begin_keywords "1800-2009"
module v1800_2009 (input logic implements, output logic interconnect);
  logic nettype, soft;
  assign interconnect = implements;
endmodule
`end_keywords

`begin_keywords "1800-2012"
module v1800_2012 (input logic a, output logic y);
  logic [3:0] v;
  assign v = {4{a}};
  assign y = &v;
endmodule
`end_keywords

`begin_keywords "1800-2017"
module v1800_2017 (input logic a, output logic y);
  always_comb y = a;
endmodule
`end_keywords
