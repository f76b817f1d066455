// Forms of real designs and testbenches that are IEEE 1800-2017: casts through dotted names, sized casts
// in constant concatenations, queue slices with $, empty braces, parameter arrays sized by their values,
// type comparisons.
package cfg_pkg;
  typedef struct packed {
    int unsigned XLEN;
    int unsigned W;
  } cfg_t;
  localparam cfg_t cfg = '{XLEN: 64, W: 8};
endpackage

module queue_user #(
    parameter cfg_pkg::cfg_t CVA6Cfg = cfg_pkg::cfg,
    parameter type T = logic [11:0]
) (
    input  logic [63:0] a,
    input  logic [63:0] b,
    output logic [63:0] y
);
  localparam X = {4'(a)};
  parameter logic [7:0] P = {4'({2'h1, 2'h0}), 4'h0};
  parameter string L[0] = { };
  parameter string LIST[] = {"a", "b"};
  localparam int SIZES[][2] = '{'{1, 2}, '{3, 4}};

  assign y = CVA6Cfg.XLEN'(a) ^ cfg_pkg::cfg.W'(a + b);

  int q[$];
  int head;
  int tail[$];
  int b2[4][];

  initial begin
    q = {};
    q = '{1, 2, 3, 4};
    head = q[$];
    head = q[$-1];
    tail = q[1:$];
    tail = q[$-1:$];
    q = q[1:$];
    q = '{};
    foreach (b2[i]) b2[i] = '{};
    if (type(T) == type(logic [11:0])) $display("twelve bits");
    if (type(T) !== type(logic [12:0])) $display("not thirteen");
    case (type(T))
      type(logic [11:0]) : $display("case twelve");
      default : ;
    endcase
  end
endmodule
