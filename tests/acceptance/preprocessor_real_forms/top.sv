// Preprocessor forms of real projects: comments and pasting in actuals, an empty default, strings made
// of arguments over lines through three macro levels, reserved words as macro names, a guard macro whose
// body holds directives, `line with a macro, the coverage constants and an encrypted vendor block.
`define CHECK(name, p) name: assert property (@(posedge clk) p);
`define PAIR(a, b) {a, b}
`define BIT(v, sel=) v sel
`define STR(c) `"c`"
`define TRY(v, c) if (!v.randomize() with {c}) $error(`STR(c));
`define RAND_WITH(v, c) `TRY(v, c)
`define RAND(v, c) `RAND_WITH(v, c)
`define assert(e) if (!(e)) $stop
`define ID(var) var
`define DECLARE(n) \
`ifndef n``_DECLARED \
`define n``_DECLARED \
logic n; \
`endif
`line `__LINE__ "top.sv" 0
module forms (input logic clk, input logic a, input logic b);
  `DECLARE(ready)
  `DECLARE(ready)
  `CHECK(handshake, a |-> // wait, then check (one cycle)
         ##1 b)
  logic [1:0] p = `PAIR(a /* , ( */, b);
  logic q = `BIT(p);
  logic r = `BIT(p, [0]);
  logic pasted = `ID(rea``dy);
  string s = `STR(`UNDEFINED);
  int cov = `SV_COV_TOGGLE;
  initial begin
    `assert(a);
  end
endmodule
`pragma protect begin_protected
`pragma protect encrypt_agent = "vendor", encoding = (enctype = "base64", line_length = 76, bytes = 64)
`pragma protect key_block
S2V5IGRhdGEgaGVyZSwgYGRlZmluZSAiYnJva2VuIC8qCg==`"(,
`pragma protect data_block
RW5jcnlwdGVkIGJvZHkgYGlmZGVmIG5vIGVuZGlmIGhlcmUgKSwgKCAiCg==
`endif `else module x(
`pragma protect end_protected
class rng;
  rand int x;
  task run();
    `RAND(this, x >
          0;)
  endtask
endclass
