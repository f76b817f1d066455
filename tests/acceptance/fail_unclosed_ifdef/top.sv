// A configuration block whose `endif went missing.
module config_regs (input logic clk, output logic [7:0] mode);
`ifdef FAST_MODE
  assign mode = 8'hff;
`else
  assign mode = 8'h01;
endmodule
