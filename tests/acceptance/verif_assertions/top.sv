// Protocol checks for a valid/ready handshake with a request/acknowledge side band.
checker handshake_chk (logic clk, logic rst_n, logic valid, logic ready);
  default clocking @(posedge clk); endclocking
  default disable iff (!rst_n);

  a_hold : assert property (valid && !ready |=> valid)
    else $error("valid dropped before ready");
endchecker

module hs_monitor (
  input logic       clk,
  input logic       rst_n,
  input logic       valid,
  input logic       ready,
  input logic       req,
  input logic       ack,
  input logic [3:0] state
);

  sequence s_req_ack(logic r, logic a, int max);
    r ##[1:max] a;
  endsequence

  sequence s_three_valid;
    valid [*3];
  endsequence

  sequence s_ack_seen;
    req ##1 ack [->1];
  endsequence

  sequence s_two_acks;
    req ##1 ack [=2] ##1 !req;
  endsequence

  property p_req_gets_ack;
    @(posedge clk) disable iff (!rst_n)
      req |-> ##[1:$] ack;
  endproperty

  property p_ack_after_req;
    @(posedge clk) disable iff (!rst_n)
      ack |=> !ack;
  endproperty

  property p_no_ack_without_req;
    @(posedge clk) not (ack && !req && $past(!req));
  endproperty

  property p_valid_until_ready;
    @(posedge clk) disable iff (!rst_n)
      $rose(valid) |-> valid until ready;
  endproperty

  property p_eventually_idle;
    @(posedge clk) rst_n |-> s_eventually (state == 4'd0);
  endproperty

  a_req_ack    : assert property (p_req_gets_ack);
  a_ack_pulse  : assert property (p_ack_after_req) else $error("ack held for two cycles");
  a_no_spur    : assert property (p_no_ack_without_req);
  a_hold_valid : assert property (p_valid_until_ready);
  a_idle       : assert property (p_eventually_idle);

  m_stable : assume property (@(posedge clk) !rst_n |-> state == 4'd0);

  c_burst  : cover property (@(posedge clk) s_three_valid);
  c_ack    : cover sequence (@(posedge clk) s_req_ack(req, ack, 4));
  c_ack1   : cover property (@(posedge clk) s_ack_seen);
  c_acks2  : cover property (@(posedge clk) s_two_acks);

  always_comb begin
    a_state_range : assert (state < 4'd12)
      else $fatal(1, "state out of range: %0d", state);
    a_onehot : assert #0 (!(req && ack && valid)) else $warning("all three high");
    a_final : assert final (ready || !valid || !rst_n);
  end

  initial begin
    @(posedge rst_n);
    expect (@(posedge clk) req ##[1:8] ack)
      $display("first handshake seen");
    else
      $error("no handshake after reset");
  end

  handshake_chk u_chk (clk, rst_n, valid, ready);

endmodule

module dut (input logic clk, input logic rst_n, output logic valid, input logic ready);
  logic [3:0] state;
  always_ff @(posedge clk or negedge rst_n)
    if (!rst_n) state <= '0;
    else        state <= state + 4'd1;
  assign valid = state[0];
endmodule

bind dut hs_monitor u_mon (.clk(clk), .rst_n(rst_n), .valid(valid), .ready(ready),
                           .req(valid), .ack(ready), .state(state));
