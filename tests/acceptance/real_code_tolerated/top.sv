// Forms outside the standard grammar that real code uses and simulators accept: a lifetime in a method
// prototype, selects on a call's result, $fatal with a message only, a const property with qualifiers
// after "const" and an object as its value, and a delay by a member of a variable.
class event_pool;
  function new(string name = "");
  endfunction
endclass

class timing_setting;
  int offset = 5;
endclass

class base_reg;
  virtual function logic [255:0] read(logic [31:0] addr);
    return {8{addr}};
  endfunction
endclass

virtual class reg_model extends base_reg;
  const local event_pool events = new("events");
  timing_setting setting = new();
  int items[$];

  extern function automatic logic [7:0] f(logic [15:0] a);
  pure virtual task automatic t();

  function logic [127:0] read(logic [31:0] addr);
    return super.read(addr)[127:0];
  endfunction

  typedef int int_q[$];

  function int_q get();
    return items;
  endfunction

  function int pick(reg_model obj, int i);
    return obj.get()[i];
  endfunction

  task wait_offset();
    #setting.offset;
  endtask
endclass

function automatic logic [7:0] reg_model::f(logic [15:0] a);
  return a[7:0];
endfunction

module checks #(parameter bit Ok = 1) (input logic [15:0] a, output logic [3:0] y, output logic z);
  function automatic logic [15:0] pass(logic [15:0] v);
    return v;
  endfunction

  if (!Ok) $fatal("RVFI needs to be defined");

  assign y = pass(a)[3:0];
  assign z = pass(a)[15];
endmodule
