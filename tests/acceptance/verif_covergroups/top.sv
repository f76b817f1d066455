// Functional coverage for an ALU: opcodes, operand classes and state machine transitions.
module alu_cov (
  input logic       clk,
  input logic       rst_n,
  input logic [2:0] opcode,
  input logic [7:0] a,
  input logic [7:0] b,
  input logic [1:0] fsm,
  input logic       carry
);

  typedef enum logic [2:0] {ADD, SUB, AND_OP, OR_OP, XOR_OP, SHL, SHR, NOP} op_e;

  covergroup cg_ops @(posedge clk);
    option.per_instance = 1;
    option.comment      = "opcode and operand coverage";
    option.at_least     = 2;
    type_option.merge_instances = 1;

    cp_opcode : coverpoint opcode iff (rst_n) {
      bins arith[]   = {ADD, SUB};
      bins logic_ops = {AND_OP, OR_OP, XOR_OP};
      bins shifts    = {SHL, SHR};
      ignore_bins unused = {NOP};
    }

    cp_a : coverpoint a {
      bins zero    = {8'h00};
      bins low     = {[8'h01:8'h3f]};
      bins mid     = {[8'h40:8'hbf]};
      bins high    = {[8'hc0:8'hfe]};
      bins max     = {8'hff};
    }

    cp_b_pattern : coverpoint b {
      wildcard bins even    = {8'b???????0};
      wildcard bins top_set = {8'b1???????};
      illegal_bins  bad     = {8'hde};
    }

    cp_carry : coverpoint carry;

    x_op_a : cross cp_opcode, cp_a {
      bins arith_edges = binsof(cp_opcode.arith) && binsof(cp_a) intersect {8'h00, 8'hff};
      ignore_bins shift_mid = binsof(cp_opcode.shifts) && binsof(cp_a.mid);
    }
  endgroup

  covergroup cg_fsm @(posedge clk iff rst_n);
    option.name = "fsm_transitions";
    cp_state : coverpoint fsm {
      bins idle        = {0};
      bins run_seq     = (0 => 1 => 2);
      bins back_to_idle = (2 => 0), (3 => 0);
      bins stay[]      = (1 [* 2:3]);
      illegal_bins jump = (0 => 3);
      bins others      = default;
    }
  endgroup

  covergroup cg_result with function sample (logic [8:0] result, bit overflow);
    cp_result : coverpoint result[7:0] {
      bins low_val  = {[0:15]};
      bins high_val = {[16:255]};
    }
    cp_overflow : coverpoint overflow;
    x_res_ovf : cross cp_result, cp_overflow {
      illegal_bins no_low_ovf = binsof(cp_result.low_val) && binsof(cp_overflow) intersect {1'b1};
    }
  endgroup

  cg_ops    ops_cov    = new();
  cg_fsm    fsm_cov    = new();
  cg_result result_cov = new();

  logic [8:0] result;
  assign result = a + b;

  always @(posedge clk)
    if (rst_n && opcode == ADD) result_cov.sample(result, result[8]);

  final
    $display("ops %0.2f%% fsm %0.2f%%", ops_cov.get_inst_coverage(), fsm_cov.get_coverage());

endmodule
