// Shared widths and helper macros for the preprocessor case.
`ifndef DEFS_SVH
`define DEFS_SVH

`define DATA_W 8
`define REG_DECL(name, width) logic [(width)-1:0] name;
`define FLOP(clk, q, d) always_ff @(posedge clk) q <= d;
`define INC(v) v = v + 1;
`define MAX(a, b) (((a) > (b)) ? (a) : (b))

`endif
