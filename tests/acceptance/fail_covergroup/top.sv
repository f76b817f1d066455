// Opcode coverage where one bin is missing the '=' before its value set.
module op_cov (input logic clk, input logic [3:0] opcode);

  covergroup cg_op @(posedge clk);
    cp_opcode : coverpoint opcode {
      bins loads    = {[0:3]};
      bins stores     {[4:7]};
      bins branches = {[8:11]};
    }
  endgroup

  cg_op cov = new();

endmodule
