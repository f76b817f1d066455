// Gate-level cells: UDPs, primitive gates and switches, a timed flop cell with every kind of path
// and timing check, and configurations.
primitive mux2_udp (y, s, a, b);
  output y;
  input s, a, b;
  table
  // s a b : y
     0 0 ? : 0;
     0 1 ? : 1;
     1 ? 0 : 0;
     1 ? 1 : 1;
     x 0 0 : 0;
     x 1 1 : 1;
  endtable
endprimitive

primitive dff_udp (q, clk, d, rst);
  output q;
  reg q;
  input clk, d, rst;
  initial q = 1'b0;
  table
  // clk  d  rst : q : q+
     ?    ?  1   : ? : 0;
     (01) 0  0   : ? : 0;
     (01) 1  0   : ? : 1;
     (0?) 1  0   : 1 : 1;
     (?0) ?  0   : ? : -;
     r    ?  0   : ? : -;
     ?    *  0   : ? : -;
     ?    ?  f   : ? : -;
  endtable
endprimitive

module flop_cell (q, clk, d, rst, en);
  output q;
  input clk, d, rst, en;
  wire dm;

  mux2_udp u_mux (dm, en, q, d);
  dff_udp #(1, 2) u_ff (q, clk, dm, rst);

  specify
    specparam tpd = 1.2, tsu = 0.4, th = 0.2;
    specparam PATHPULSE$ = (0.1, 0.2);
    pulsestyle_onevent q;
    showcancelled q;
    (rst => q) = (0.8, 0.9);
    (d, en *> q) = (1.0, 1.1, 1.2);
    (posedge clk => (q +: d)) = (tpd, tpd);
    (negedge clk *> (q -: d)) = 1.3;
    (clk => (q : d)) = (tpd:1.5:2.0, tpd);
    if (en) (d *> q) = 1.5;
    if (!rst) (posedge clk => (q +: d)) = tpd;
    ifnone (d *> q) = 1.7;
    $setup(d, posedge clk, tsu);
    $hold(posedge clk, d, th, notify_d);
    $setuphold(posedge clk, en, tsu, th, , , , d_clk, d_en);
    $recovery(posedge rst, posedge clk, 0.5);
    $removal(posedge rst, posedge clk, 0.5);
    $recrem(posedge rst, posedge clk, 0.5, 0.5);
    $skew(posedge clk, negedge clk, 0.1);
    $timeskew(posedge clk, negedge en, 0.2, , 1, 0);
    $fullskew(posedge clk, negedge en, 0.2, 0.3);
    $period(negedge clk, 5.0);
    $width(posedge clk &&& en, 2.0, 0);
    $nochange(posedge clk, d, 0, 0);
  endspecify
endmodule

module top (out, a, b, c, clk, rst);
  output out;
  input a, b, c, clk, rst;
  wire n1, n2, n3, n4, bus;
  supply1 vdd;
  supply0 gnd;
  trireg (medium) store;

  and #(1, 2) g1 (n1, a, b);
  or (strong0, weak1) #3 g2 (n2, n1, c);
  nand #(2:3:4) g3 (n3, a, b, c), g4 (n4, n1, n2);
  not (inv_o, n4);
  bufif1 (pull0, pull1) #(1, 1, 2) t1 (bus, n3, en);
  notif0 t2 (bus, n2, en);
  xor x1 (x_o, a, c);
  xnor x2 (xn_o, a, c);
  nor n5 (nr_o, a, b, c);
  buf (strong0, strong1) b1 (b_o1, b_o2, a);
  bufif0 t3 (bus, n1, en);
  notif1 #(1:2:3, 2:3:4) t4 (bus, n2, en);

  nmos #1 s1 (store, n3, b);
  pmos s2 (store, vdd, a);
  cmos c1 (bus, n1, b, n2);
  tranif1 #(2) tr1 (n1, store, c);
  tran tr2 (n2, gnd);
  rnmos rs1 (out, n4, vdd);
  rpmos rs2 (out, n4, gnd);
  rcmos rc1 (bus, n1, b, n2);
  tranif0 tr3 (n3, store, c);
  rtran rt1 (n3, n4);
  rtranif0 #3 rt2 (n1, n2, a);
  rtranif1 rt3 (n1, n2, b);
  pullup (strong1) pu (en);
  pulldown pd (gnd);

  flop_cell ff (out, clk, n3, rst, b);
endmodule

config cfg;
  design work.top;
  default liblist work;
endconfig

config cfg_gates;
  localparam DELAY = 2;
  design work.top lib_cells.flop_cell;
  default liblist work lib_cells;
  instance top.ff liblist lib_cells;
  instance top.ff.u_ff use lib_cells.dff_udp;
  cell lib_cells.mux2_udp liblist work;
  cell flop_cell use lib_cells.flop_cell .WIDTH(1), .DEPTH() : config;
endconfig
