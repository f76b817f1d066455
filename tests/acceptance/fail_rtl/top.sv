// A half adder whose sum assignment lacks its terminating semicolon.
module half_add (
    input  logic a,
    input  logic b,
    output logic s,
    output logic c
);
  assign s = a ^ b
  assign c = a & b;
endmodule
